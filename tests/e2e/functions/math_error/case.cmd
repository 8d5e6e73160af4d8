a = 1
a = asin(2)
;nikdy

.es
a = hkey("$F1, $ESC")
b = hkey("")
;'a' 'b'
a = hkey("$QQQ")
;nikdy

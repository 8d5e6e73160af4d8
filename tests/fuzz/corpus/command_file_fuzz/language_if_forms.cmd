a = 1
.if a = 1 ;jedna .else ;ne
.if a = 2 ;dva .else ;ne dva
.if "abc" = "abc " ;chyba .else ;různé délky
.if "abc" ~= "ABC" ;bez ohledu na velikost
.if "čá" ~~ "CA" ;bez diakritiky
x = 4
.if x != 1, 2, 3 ;mimo seznam
.if x = 1/10
.begin
;v rozsahu
.if x = 5
.begin
;nikdy
.end
.end
.else
.begin
;nikdy
.end
.if x > 10
.begin
;nikdy
.else
;větev else
.end
.ifndf nic ;nedefinováno
b ?= x = 4
.ift b ;logická

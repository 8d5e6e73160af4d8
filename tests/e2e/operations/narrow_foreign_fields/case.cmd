.enable substitution
;cmt: textové a počítané položky popisu, režimy di, ti a as, přípis
_openw o osoby.rvs osoby
i = 0
.do i < 5
.inc i
_null o
o.cislo = i * 10
o.jmeno := Čáp
o.castka = i * 1.5
_write o 0
.end_do
_close o
;věty s CR LF, každá i na obrazovce
cmt di:1,ti.|cizi.dat|def|osoby.rvs osoby|castka > 3|
;věty pevné délky bez konce řádku, bez diakritiky, připsané za starou větu místo znaku 26
cmt di:2,as.|stary.dat+|def|osoby.rvs osoby|castka > 6|
;cmt+ počet '$poc1'
;zúžení do cizí věty s CR LF připsané do souboru, který končí znakem 26
zuz osoby.rvs osoby|ven.rdf"+ ven.dat|castka > 6|
;zuz počet '$poc1'
;přípis do souboru, který ještě není, ho založí
cmt di:1.|nove.dat+|def|osoby.rvs osoby|castka > 6|
;čísla do textových položek popisu: zarovnaná vpravo, co se nevejde, se ukáže hvězdičkami
cmt di:1.|cisla.dat|def2|osoby.rvs osoby|castka > 4|
;data do textových položek: dBASE datum jako rrrrmmdd, jinak jak se ukazuje; bez data prázdné
_openw o dny.rvs dny
_null o
o.jmeno := Eva
o.kdy = 73286
_write o 0
_null o
o.jmeno := Bez
_write o 0
_close o
cmt di:1.|dny.dat|dny|dny.rvs dny| |
cmt di:1.|dny2.dat|dny2|dny.rvs dny| |

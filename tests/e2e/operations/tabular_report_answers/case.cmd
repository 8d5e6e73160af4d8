.enable substitution
_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
o.cislo = 2
o.castka = 2
_write o 0
_close o
;výběr jmenuje q5, ale pomocných proměnných je deklarováno jen 5 (q0 až q4)
%tbn
osoby.rvs osoby
ar,po.
Přehled
0
60
1
0
5
1
!
q5 < 1
 
 
"H"
"R" castka
"T" castka
%
;tbn stav '$exstat'
;se šesti proměnnými sestava vyjde
%tbn
osoby.rvs osoby
ar,po.
Přehled
0
60
1
0
6
1
!
q5 < 1
 
 
"H"
"R" castka
"T" castka
%
;tbn stav '$exstat'
;číslované texty tg stojí nad záhlavím své úrovně
%tbn
osoby.rvs osoby
tg. 2 "== Skupina ==", 3 "== Sestava =="
Přehled
0
60
1
1
1
castka.
jmeno.
"H"
"G" jmeno
"R" castka
"S" castka
"T" castka
%
;tbn stav '$stav'
;zs:2: první blok konce stránky končí každou stránku kromě poslední, druhý poslední
%tbn
osoby.rvs osoby
zs:2,hs:1.
7
Přehled
0
60
1
0
1
castka.
1
"-- pokračuje --"
"-- konec --"
.bpr
.epr
"R" castka
"T" castka
%
;tbn stav '$stav'
;více než sto číslovaných textů je chyba
%tbn
osoby.rvs osoby
tg. 1 "t1", 2 "t2", 3 "t3", 4 "t4", 5 "t5", 6 "t6", 7 "t7", 8 "t8", 9 "t9", 10 "t10", 11 "t11", 12 "t12", 13 "t13", 14 "t14", 15 "t15", 16 "t16", 17 "t17", 18 "t18", 19 "t19", 20 "t20", 21 "t21", 22 "t22", 23 "t23", 24 "t24", 25 "t25", 26 "t26", 27 "t27", 28 "t28", 29 "t29", 30 "t30", 31 "t31", 32 "t32", 33 "t33", 34 "t34", 35 "t35", 36 "t36", 37 "t37", 38 "t38", 39 "t39", 40 "t40", 41 "t41", 42 "t42", 43 "t43", 44 "t44", 45 "t45", 46 "t46", 47 "t47", 48 "t48", 49 "t49", 50 "t50", 51 "t51", 52 "t52", 53 "t53", 54 "t54", 55 "t55", 56 "t56", 57 "t57", 58 "t58", 59 "t59", 60 "t60", 61 "t61", 62 "t62", 63 "t63", 64 "t64", 65 "t65", 66 "t66", 67 "t67", 68 "t68", 69 "t69", 70 "t70", 71 "t71", 72 "t72", 73 "t73", 74 "t74", 75 "t75", 76 "t76", 77 "t77", 78 "t78", 79 "t79", 80 "t80", 81 "t81", 82 "t82", 83 "t83", 84 "t84", 85 "t85", 86 "t86", 87 "t87", 88 "t88", 89 "t89", 90 "t90", 91 "t91", 92 "t92", 93 "t93", 94 "t94", 95 "t95", 96 "t96", 97 "t97", 98 "t98", 99 "t99", 100 "t100", 101 "t101"
%

! Program run twice: as it is and compiled. Every kind of compiled line
! appears: tokens, resolved jumps, data lines.
;začátek
! poznámka, kterou překladač vypustí
.; také poznámka
i = 0
.do i < 3
.inc i
.if i = 2 .continue
;průchod 'i'
.end_do
.gosub podprogram
;zpět z podprogramu
.call soucet(2, 40)
x = dvakrat(21)
;dvakrát 'x'
.goto dale
;sem se nedojde
.dale: ;za návěštím
.if i = 3
.begin
;větev ano
.else
;větev ne
.end
.open 1 data.txt
.edt 1
řádek dat i='i'

  odsazený řádek
.ddt
.datax 1 konec i='i'
.close 1
.openr 2 data.txt
.read 2 r
.do "'$eof'" = "n"
;čteno [ 'r' ]
.read 2 r
.end_do
.close
.gosub zaver
.exit
.podprogram:
;v podprogramu
.return
.soucet:(a, b)
c = a + b
;součet 'c'
.end_call
.dvakrat:(n)
r = n * 2
.end_call (r)
.zaver:
;konec \\
programu
.return

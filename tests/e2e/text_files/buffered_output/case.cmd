<* Lines written into an open slot are all there for whoever reads the
   file, although the slot keeps them in a buffer between statements. *>
.enable substitution
.open 1 ctena.txt
i = 0
.do i < 300
.inc i
.write 1 řádek 'i' pro čtení zpět
.end_do
.openr 2 ctena.txt
n = 0
.read 2 r
.do "'$eof'" = "n"
.inc n
.read 2 r
.end_do
.close 2
;přečteno z otevřeného souboru: 'n' řádků
<* Two slots writing one file: the lines keep the order of the statements. *>
.open 3 stridave.txt
.opena 4 stridave.txt
.write 3 první ze 3
.write 4 první ze 4
.data 3 druhý ze 3
.write 4 druhý ze 4
.close 3
.write 4 poslední
.close 4
<* A command file written by the program runs at once. *>
.open 5 napsany.cmd
.write 5 ;běží napsaný program
@napsany
<* More than a buffer's worth, never closed: the end of the program writes it. *>
.open 6 konec.txt
i = 0
.do i < 200
.inc i
.write 6 řádek 'i' bez uzavření
.end_do

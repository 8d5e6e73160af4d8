.es
.open 1 vystup.txt
.write 1 první řádek
n = 5
.datax 1 n='n'
.data 1 n='n'
.close 1
.opena 1 vystup.txt
.edt 1
data n='n'

  odsazený
.ddt
.close 1
.openr 2 vystup.txt
.read 2 r
.do "'$eof'" = "n"
;[ 'r' ]
.read 2 r
.end_do
;konec: eof='$eof' r=['r']
.close 2
.openl 3 utf16.u16
.read 3 r
;utf16: 'r' délka '$strlen'
.open 4 a.txt
.onerr #
.open 4 b.txt
;obsazený slot: chyba='error' '$filerr'
.onerr #
.openr 5 nic.txt
;chybějící soubor: chyba='error' '$filerr'
.onerr #
.openr 5 program.cmp
;přeložený soubor: chyba='error'
.openr 5 vystup.txt
;slot 5 je volný
.testfile vystup.txt
;testfile vystup.txt: '$eof'
.testfile nic.txt
;testfile nic.txt: '$eof'
.read 9 r
;nečtený slot: eof='$eof' r=['r']
.write 9 nikam
.close
.onerr #
.read 51 r
;slot 51: chyba='error'

.enable substitution
.onerr #
.openr 1 c:\..\tajne.txt
;nad kořenem: chyba='error' '$filerr'
.openr 1 \..\..\verejne.txt
.read 1 r
;kořen disku: ['r']
.close 1
.open 2 c:\..\..\unik.txt
.write 2 zapsáno uvnitř
.close 2
.onerr #
.openr 2 /proc/self/cwd/unik.txt
;nic nad kořenem: chyba='error' '$filerr'
.openr 3 sub\..\..\..\VEREJNE.TXT
.read 3 r
;bez ohledu na velikost písmen: ['r']
.close 3
.onerr #
.openr 4 q:\etc\hostname
;nepřipravený disk: chyba='error'
.onerr #
@q:\prikazy
;nepřipravený disk u příkazového souboru: chyba='error'
;disk='$logdev' adresář='$loguic'

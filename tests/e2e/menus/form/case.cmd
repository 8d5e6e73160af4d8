.enable substitution
.; A form of four items on rows 2 and 5, defined in a first pass whose
.; inputs end by themselves (.dr 4) and run by .er: Enter goes to the next
.; item, Down to the item on row 5 whose centre is closest (not the first
.; of the row), Up back, End to the last; Enter past the last item leaves
.; the form after its .er. The label after .ba is not run while the form
.; is defined, only when a move to the item starts at its .ba.
.okno(1,3,10,10,60,0,0)
a = "aaaaaaaaaa"
b = "bb"
c = "ccccccccccccccccccc"
d = "dd"
.cf
.dr 4
.vsa 2,1,a
.vsa 2,30,b
.ba druha
;položka 3
.vsa 5,1,c
.vsa 5,40,d
.er
;konec: a='a' b='b' c='c' d='d' mimo='$nul'
.onerr #
.gta xyz
;gta: 'error' '$filerr'

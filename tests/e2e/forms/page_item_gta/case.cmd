.enable substitution
.; A running form in a window whose page is larger than the window: its
.; items lie in the page. In the running form each .ba writes its label at
.; its item's place (the value then covers the label's start), and the
.; .gta in the start of the second item scrolls the page down to the third
.; item, far below, so that it is shown while it is edited.
.okno(1,3,10,5,30,0,0)
.mousevh(20,60)
a = "horní"
b = "střed"
c = "dole"
.cf
.dr 3
.ba prvni
;1:-------
.vsa 1,5,a%6
.ba druha
.if a = "Z" .gta treti
;2:-------
.vsa 8,5,b%6
.ba treti
;3:--------<
.vsa 13,16,c%6
.er
;a='a' b='b' c='c'

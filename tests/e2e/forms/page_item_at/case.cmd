.enable substitution
.; A form in a window whose page is larger than the window: its items lie
.; in the page. After .gta has scrolled the page right to the item far to
.; the right, .at scrolls it back left and down to the one far below.
.okno(1,3,10,5,30,0,0)
.mousevh(20,60)
a = "horní"
b = "dolní"
c = "vpravo"
krok = 0
.cf
.dr 3
.ba prvni
;1:-------
.vsa 1,5,a%6
.ba druha
;2:-------
.vsa 16,5,b%6
.ba treti
;3:--------<
.vsa 3,51,c%6
krok = krok + 1
.if krok = 1 .gta treti
.at 2

.enable substitution
.; With the edit mode off the first key typed into "123" starts a new value;
.; with .ee the field is edited from its first character, so "7" goes in
.; front, or after the "1" once Right has moved the cursor. .dr with a
.; negative count ends the next inputs by themselves as if Left was pressed.
.okno(1,2,1,10,60,0,0)
a = "123"
.vs 1,1,a%6
;vypnuto: 'a'
a = "123"
.ee
.vs 1,1,a%6
;zapnuto: 'a'
a = "123"
.vs 1,1,a%6
;zapnuto vpravo: 'a'
.de
.dr -2
a = "123"
.vs 1,1,a%6
.vs 1,1,a%6
;vlevo: 'a' klíč '$strlen'

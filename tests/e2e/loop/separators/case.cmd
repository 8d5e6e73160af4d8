.es
.sound 440:100;;druhý příkaz
.nosound ; ;třetí
.sett a, b
.ift a ;a platí
.ift b ;b platí
.setn x = 1, y = 2; ;x='x' y='y'

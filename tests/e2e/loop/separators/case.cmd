.sound 440:100;;druhý příkaz
.nosound ; ;třetí

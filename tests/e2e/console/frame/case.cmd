.frame 2,3 dd-2j|4j|2x3d "Jméno" "dole";
.frame 7,3 x10j
.frame 7,8 y3d
.frame 11,3 jj-1j|5q

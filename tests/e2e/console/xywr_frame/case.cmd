.xywr 3,3,1,1,14,7,"dlouhý text zalomený do rámečku"
.xywr 1,10,0,0,8,0,"bez rámu"
.xyc 20,12,"kotva"
.xy[ 20,13,"zarovnání"

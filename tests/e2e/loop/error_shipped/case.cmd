;před
.xyz

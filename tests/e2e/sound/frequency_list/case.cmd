.; A list of frequencies, each with an optional duration, is read and no
.; tone is produced; the statements after it on the line still run.
.sound 440:100
;po seznamu
.sound 440:100, 880, 1000:20
;delší seznam
.nosound
.sound 440:100;.beep
;bez zvuku
.sound
.beep
;konec

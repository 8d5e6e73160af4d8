.es
.; Without a sound device a good file is read and nothing is heard; a
.; damaged one gives the simple beep; names are matched without regard to
.; case and may come from a variable.
.play zvuk.wav
;dobrý
.play vadny.wav
;vadný
jmeno = "ZVUK.WAV"
.play 'jmeno'
;z proměnné
.setwtext Moje okno
.gomin
.gomax
.gomid
.gowin
.gonone
.gopos(-1,-2)
.setmcur(99)
.setfocus
.setwtext ""
;okno

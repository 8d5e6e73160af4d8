.es
.; A sound file that cannot be found is error 111 with its name; with a
.; handler the program goes on, without one the error ends the file.
.onerr #
.play chybi.wav
;chyba='error' filerr='$filerr'
.onerr
.play "neni tu.wav"
;sem se nedojde

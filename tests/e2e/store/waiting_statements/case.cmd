;před
_getlibrary knihovna
;nikdy

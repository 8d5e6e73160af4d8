.es
.cdftp pub
;po cdftp '$exstat' '$filerr'
.getdirftp kde
.writeftp a.dat, b.dat; ;dal '$exstat'
.onerr chyba
.closeftp
;zavreni '$exstat'
.delftp x.dat
;nikdy
.chyba:
;osetreno '$filerr'

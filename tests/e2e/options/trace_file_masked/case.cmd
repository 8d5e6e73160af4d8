.et "trace.log" com var(pocet)
.onerr #
.openftp 127.0.0.1, jan, "tajné heslo"
pocet = 1
.onerr #
.crypt_genpasswdkey "druhé", sha1, rc4, klic.bin
;po chybách
.dt
;trasování skončilo

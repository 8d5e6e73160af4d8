.enable substitution
.; While a form is defined, .bp marks its page and .bi its items: what
.; follows .bi is not run up to the next item statement. The form run by
.; .er starts at its first item. A .ba with no item statement after it
.; before the end of the file is error 292.
.okno(1,2,1,10,60,0,0)
a = "a1"
b = "b1"
.cf
.dr 2
.bp
;-- stránka --
.bi
;při definici se nespustí
.vsa 3,1,a%4
.vsa 3,10,b%4
.er
;po běhu: a='a' b='b' mimo='$nul'
.cf
.onerr #
.ba posledni
;chyba '$filerr'

.es
.onerr #
@truncated.cmp
;po zkráceném: chyba='error'
.onerr #
@past_end.cmp
;po bloku za koncem: chyba='error'
.onerr #
@bad_jump.cmp
;po chybném skoku: chyba='error'
@bad_entry.cmp
;nikdy

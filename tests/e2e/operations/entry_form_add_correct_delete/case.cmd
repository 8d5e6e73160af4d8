.enable substitution
.; Three records entered into a new relation through the form, the second
.; one corrected and the first one deleted; the relation is listed after.
vst osoby.rvf osoby
;vst stav '$exstat'
_openr o osoby.rvf osoby
_list o
_close o

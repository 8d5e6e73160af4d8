.enable substitution
.; The init file's form line makes F5 add a record and F8 end the form (F10 is the calculator key of every wait);
.; Esc does nothing there any more. The key settings file's "vst" section
.; gives the slots from 11 on: F6 adds a record through slot 23.
vst osoby.rvf osoby
;vst stav '$exstat'
_openr o osoby.rvf osoby
_list o
_close o

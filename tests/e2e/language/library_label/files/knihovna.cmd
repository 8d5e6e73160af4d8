;knihovna se sama nespouští
.zknihovny:(a)
;z knihovny 'a'
.end_call
.navesti:
;návěští v knihovně
.return

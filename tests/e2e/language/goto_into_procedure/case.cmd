.goto uvnitr
;nikdy
.exit
.proc:()
.uvnitr:
;nikdy
.end_call

.es
v := a; ;INJECTED
q := it''s
;text: 'v' / 'q'
x = "'v'"
;x='x'
n := 1; ;INJECTED
.onerr #
m = 'n'
;error='error'
c := .beep
.if 1 == 1 'c'
;never

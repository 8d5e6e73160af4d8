.enable substitution
_openr o data.rvs data
t = 0
n = 0
_find o castka > @LIMIT@
.do "'$eof'" = "n"
t = t + o.castka
.inc n
_find o castka > @LIMIT@
.end_do
_close o
;n='n' t='t'

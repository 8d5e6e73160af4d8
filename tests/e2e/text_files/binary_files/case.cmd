.es
n=258
t:=ABC
.bopenw 1, data.bin
.bwrite 1, n#2, t:4, "Z"
;zapsáno '$strlen'
.bclose 1
.bopenr 2, data.bin
.bsize 2
;velikost '$strlen'
.bread 2, a#2, b:4
;a='a' b=['b'] '$exstat'
.bread 2, c#2
;konec '$exstat'
.babsrd 2, 2, d:3
;d='d'
.babsmv 2, 0
.bfind 2, "Z"
;Z na '$strlen'
.babsmv 2, 0
.bshow 2, 7
.bshowh 2, 3
.bshowd 2, 3
.bshowl 2
.bshows 2, 2, s
.bclose
.bopenrw 3, data.bin
.babsmv 3, -1
.bset 3, 2, 65
.bclose 3
.bopenr 4, data.bin
.bshowh 4, 8
.onerr #
.bread 9, x#1
;neotevřený 'error' '$filerr'
.onerr #
.bopenr 5, nic.bin
;chybí 'error' '$filerr'

.es
n = 0
a = gsb("pridej") + gsb("pridej")
;n='n' a='a'
.if gsb("pridej") = 0 ;n='n'
b = call("dvojnasob") * 2
;b='b' n='n'
c = dvojnasob() + 1
;c='c'
k1 = key(1)
k2 = key(0)
k3 = key(1)
k4 = key(0)
k5 = key(1)
;'k1' 'k2' 'k3' 'k4' 'k5'
z = dbg(0)
;konec 'z'
.exit
.pridej:
n = n + 1
.return
.dvojnasob:()
r = 21 * 2
.end_call (r)

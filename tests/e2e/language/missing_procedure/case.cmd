;a
x=1
.call nic(x)
;nikdy

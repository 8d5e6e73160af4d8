.enable substitution
.open 1 write_out.txt
i = 0
.do i < @N@
.inc i
b = i * 2
.write 1 řádek 'i' dvojnásobek 'b' konec 'i'
.end_do
.close 1
;done

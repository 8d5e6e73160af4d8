.es
i = 0
.do i < 3
.inc i
j = 0
.do j < 5
.inc j
.if j = 2 .break 2
.end_do
;nikdy
.end_do
;po cyklech i='i' j='j'
k = 0
.do k > 0
;nikdy
.do k < 3
.end_do
.end_do
n = 0
.do n < 3
.inc n
.if n = 2 .continue
;n='n'
.end_do

.es
.call nastav()
;g='g' h='h' e='e'
.ifndf lokalni ;lokální zmizela
.exit
.nastav:()
lokalni = 1
.global g = 10
.bglobal
h = 20
.eglobal
.exportg e
e = 5
.end_call

.es
.xy 1,1,"vlevo nahoře"
.xy -1,2,"X"
.xy 75,3,"oříznuto na okraj"
.xy 10#,4,"desetiny"
.xy 5,5
t := "dosazeno"
.xyx 1,6, text 't'
.xywr 1,7,1,1,12,0,"dlouhý text zalomený do úzkého rámečku"
.xyz jmeno, 10, 1, 10, "Jan"
;jméno='jmeno'
.xyzn pocet, 5, 1, 11
;počet='pocet'
.xyzl ano, 1, 1, 12
;ano='ano'
.onerr venku
.xy 81,1,"mimo"
;nikdy
.venku:
;chyba '$filerr'

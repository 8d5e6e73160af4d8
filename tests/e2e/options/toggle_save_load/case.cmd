.es
<* Option words switched on and off, seen through $flg, saved and restored
   with .saveflg and .loadflg. *>
$flg
;výchozí '$flg'
.enable asterisk, long_name, f8
$flg
;zapnuto '$flg'
.saveflg
;slot '$strlen'
.disable asterisk; .disable f8
.enable full_date
$flg
;změněno '$flg'
.loadflg 1
$flg
;obnoveno '$flg'
.loadflg 1
;prázdný slot nic nemění
.onerr konec
.enable control_z, neznama
;nikdy
.konec:
;chyba '$filerr'
.ver 1
.enable asterisk, neznama, f8
$flg
;ver 1 '$flg'
.disable control_z
.ver 3
$flg
;ver 3 '$flg'

.enable substitution
.; A definition that the end of the file cuts off is an error, and none
.; of its lines runs as a statement.
;před
.btb nabid
8,32
!Přidat
;nesmí běžet
Přidá větu

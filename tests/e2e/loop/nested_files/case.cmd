;začátek
@sub jedna dvě
;zpět

.enable substitution
;dnes '$date' v '$time'
x = $date
;x='x'

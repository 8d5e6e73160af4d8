.es
pro x = 5
;x='x'
%pro
y = x * 2
z := text
%
;y='y' z='z'

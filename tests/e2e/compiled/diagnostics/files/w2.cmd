%zuz
a
b

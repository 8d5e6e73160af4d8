import sys
def soucet(a, b):
    return a + b
def run(n):
    y = 0
    for i in range(n):
        y = soucet(i, 2)
    print(f"y={y}")
run(int(sys.argv[1]))

import sys
def run(n):
    m = [0] * n
    for i in range(n):
        m[i] = i + 1
    t = 0
    for i in range(n):
        t = t + m[i]
    print(f"t={t}")
run(int(sys.argv[1]))

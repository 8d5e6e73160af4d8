import sys
def run(n):
    i = 0
    k = 0
    while i < n:
        s = ""
        k += 10000
        while i < k:
            s = s + "x"
            i += 1
    print(f"len={len(s)}")
run(int(sys.argv[1]))

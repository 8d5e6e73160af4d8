import sys
def run(n):
    i = 0
    a = 0
    while i < n:
        a = i * 2
        if a == 7:
            print("never")
        i = i + 1
    print(f"i={i}")
run(int(sys.argv[1]))

#!/usr/bin/env python3
# Writes the session seeds of tests/fuzz/corpus in the fuzzer's input format
# (see command_fuzz.cpp).  Each is a session of token lists; "%oN" passes the
# N-th object the session's earlier lines made and that is still alive.
#   python3 tests/fuzz/seeds.py tests/fuzz/corpus
# Read one back with: ZR_FUZZ_PRINT=1 build/fuzz/tests/zr_fuzz_command FILE
import os
import sys


# Token kinds, as the fuzzer's decoder numbers them.
def raw(s):
    b = s.encode()
    assert len(b) <= 32 and b' ' not in b and b'%' not in b
    return bytes([15, len(b)]) + b
def tok(t):
    if t == '': return bytes([14])
    if t == '%i': return bytes([9, 0xff, 0])
    if t.startswith('%o'): return bytes([11, int(t[2:] or 0)])
    if t == '%s': return bytes([12, 7])
    if t == '%-': return bytes([13])
    return raw(t)
# Mode 0: store mode; 1: text mode; 3: both.
def session(mode, lines):
    out = bytes([mode])
    for l in lines:
        out += bytes([len(l)]) + b''.join(tok(t) for t in l)
    return out
# The faults the fuzzer has found, and one graph to start from.
seeds = {
 'empty_name_trailing': (0, [['ZR_Buffer','-l','%i','']]),
 'empty_name_two_blanks': (0, [['ZR_Buffer'], ['ZR_Buffer','%o0','','-l','%i']]),
 'param_after_delete': (0, [['ZR_Buffer','-delete','-l']]),
 'set_after_delete': (0, [['ZR_Effect_Zero','-delete','-on','1']]),
 'delete_twice': (1, [['ZR_Buffer','-delete','-delete']]),
 'tag_number_text_query': (1, [['ZR_Buffer','-t','5','-t']]),
 'tag_hex_text_query': (1, [['ZR_Buffer','-t','0x5','-t']]),
 # pipe A, stage S in A as A's insertion point, pipe B, stage T in B,
 # S moved before T, S deleted, A current again, a new stage in A.
 'before_leaves_insertion_point': (0, [
    ['ZR_Soundpipe','-bl','64'],          # o0 = A
    ['ZR_Effect_Zero'],                   # o1 = S
    ['ZR_Soundpipe','%o0','-be','%o1'],
    ['ZR_Soundpipe','-bl','64'],          # o2 = B
    ['ZR_Effect_Zero'],                   # o3 = T
    ['ZR_Effect','%o1','-before','%o3'],
    ['%o1','-delete'],
    ['%o1','-e'],                         # B (pool is A, B, T after S is gone)
    ['%o0','-b'],
    ['ZR_Effect_Zero'],
 ]),
 'wrong_class_object': (0, [['ZR_Buffer'], ['ZR_Effect','%o0','-on','1']]),
 'graph': (3, [['ZR_Soundpipe','-bl','%i','-b'], ['ZR_Buffer','-t','%s'],
    ['ZR_Fourier_Transform','-i','%o1','-s','9'], ['%o2','-w'], ['ZR_Effect','%o2','-mode','adn','-clock','44100.7','-on','0'],
    ['ZR_Buffer','-l','256','-','-l','-delete','-','x','-limit']]),
}
for name, (mode, lines) in seeds.items():
    open(os.path.join(sys.argv[1], name), 'wb').write(session(mode, lines))

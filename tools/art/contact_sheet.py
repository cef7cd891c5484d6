#!/usr/bin/env python3
"""Renders SVGs through the game's own rasteriser (SDL2_image) into one PNG, to look at the art.

    tools/art/contact_sheet.py OUT.png FILE_OR_DIR... [--cell 160] [--cols 8] [--bg "#7f8fa6"]

Each picture is fitted into a cell keeping its aspect. Needs only libSDL2 and libSDL2_image (no window).
"""
import argparse
import ctypes
import ctypes.util
import os
import sys


class Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("w", ctypes.c_int), ("h", ctypes.c_int)]


class Surface(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_uint32), ("format", ctypes.c_void_p), ("w", ctypes.c_int), ("h", ctypes.c_int),
                ("pitch", ctypes.c_int), ("pixels", ctypes.c_void_p)]


def load_libs():
    sdl = ctypes.CDLL(ctypes.util.find_library("SDL2-2.0") or "libSDL2-2.0.so.0")
    img = ctypes.CDLL(ctypes.util.find_library("SDL2_image-2.0") or "libSDL2_image-2.0.so.0")
    sdl.SDL_RWFromFile.restype = ctypes.c_void_p
    sdl.SDL_RWFromFile.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    sdl.SDL_CreateRGBSurfaceWithFormat.restype = ctypes.POINTER(Surface)
    sdl.SDL_CreateRGBSurfaceWithFormat.argtypes = [ctypes.c_uint32, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_uint32]
    sdl.SDL_FillRect.argtypes = [ctypes.POINTER(Surface), ctypes.POINTER(Rect), ctypes.c_uint32]
    sdl.SDL_UpperBlitScaled.argtypes = [ctypes.POINTER(Surface), ctypes.POINTER(Rect), ctypes.POINTER(Surface),
                                        ctypes.POINTER(Rect)]
    sdl.SDL_FreeSurface.argtypes = [ctypes.POINTER(Surface)]
    sdl.SDL_GetError.restype = ctypes.c_char_p
    img.IMG_LoadSizedSVG_RW.restype = ctypes.POINTER(Surface)
    img.IMG_LoadSizedSVG_RW.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    img.IMG_SavePNG.argtypes = [ctypes.POINTER(Surface), ctypes.c_char_p]
    return sdl, img


ARGB8888 = 0x16362004


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("inputs", nargs="+")
    ap.add_argument("--cell", type=int, default=160)
    ap.add_argument("--cell-h", type=int, default=0)
    ap.add_argument("--cols", type=int, default=8)
    ap.add_argument("--bg", default="#7f8fa6")
    a = ap.parse_args()
    files = []
    for p in a.inputs:
        if os.path.isdir(p):
            files += sorted(os.path.join(p, f) for f in os.listdir(p) if f.endswith(".svg"))
        else:
            files.append(p)
    if not files:
        sys.exit("no SVG files")
    sdl, img = load_libs()
    cw, ch = a.cell, a.cell_h or a.cell
    rows = (len(files) + a.cols - 1) // a.cols
    pad = 6
    sheet = sdl.SDL_CreateRGBSurfaceWithFormat(0, a.cols * (cw + pad) + pad, rows * (ch + pad) + pad, 32, ARGB8888)
    bg = int(a.bg.lstrip("#"), 16) | 0xFF000000
    sdl.SDL_FillRect(sheet, None, bg)
    for i, f in enumerate(files):
        rw = sdl.SDL_RWFromFile(f.encode(), b"rb")
        s = img.IMG_LoadSizedSVG_RW(rw, cw, ch)
        if not s:
            print("cannot load", f, sdl.SDL_GetError().decode(), file=sys.stderr)
            continue
        w, h = s.contents.w, s.contents.h
        k = min(cw / w, ch / h)
        dw, dh = max(1, int(w * k)), max(1, int(h * k))
        x = pad + (i % a.cols) * (cw + pad) + (cw - dw) // 2
        y = pad + (i // a.cols) * (ch + pad) + (ch - dh) // 2
        # A darker cell shows where each picture's box is.
        cell = Rect(pad + (i % a.cols) * (cw + pad), pad + (i // a.cols) * (ch + pad), cw, ch)
        sdl.SDL_FillRect(sheet, ctypes.byref(cell), bg - 0x101010)
        dst = Rect(x, y, dw, dh)
        sdl.SDL_UpperBlitScaled(s, None, sheet, ctypes.byref(dst))
        sdl.SDL_FreeSurface(s)
    img.IMG_SavePNG(sheet, a.out.encode())
    for i, f in enumerate(files):
        pass
    print("%s: %d pictures, %d columns" % (a.out, len(files), a.cols))


if __name__ == "__main__":
    main()

// The browser tests' stages, made by code: files to write (name -> Buffer or string) and the runs
// to compare with the native program, shared by the player page's and the studio's tests.
import { bmp16, bmp24, bmpRle8 } from "./bitmaps.mjs";

export const RED = 0xff0000, BLUE = 0x0000ff, GREEN = 0x00ff00, YELLOW = 0xffff00, GREY = 0x808080;

// Stages by name: files to write (name -> Buffer or string), and the runs to compare both ways.
export function testStages() {
  const walkMap = bmp24(96, 64, (x, y) => (x > 70 ? GREEN : y < 20 ? BLUE : RED));
  const back = bmp24(96, 64, (x, y) => ((x >> 3) + (y >> 3)) % 5 === 0 ? YELLOW : 0x30a040 + (x & 7));
  const sheet = bmp24(64, 32, (x, y) => ((x - 8) % 16) ** 2 + ((y % 16) - 8) ** 2 < 40 ? 0x2040c0 + x : YELLOW);
  return {
    walk: {
      files: {
        "Stage4.dat": "/Chr Player\nImage,hero.bmp,16,16\nPos,20,40\nMotion,0,1,2,3\nRadius,5\nOnShift,\"Length,3\"\n" +
          "OnNoShift,\"Length,8\"\n/Chr Ball\nImage,hero.bmp,16,16\nPos,60,10\nType,Fall\nLength,2\nRadius,6\n" +
          "OnOut,\"Pos,60,0\"\nOnTouch,\"Player.Pos,20,40\"\nMotion,1,2\n/Start\nBack,back.bmp\nData,map.bmp\n",
        "map.bmp": walkMap, "back.bmp": back, "hero.bmp": sheet,
      },
      runs: [
        { ticks: 0 },
        { ticks: 30 },
        { ticks: 24, input: "0 keydown Right\n5 keyup Right\n6 keydown Up\n9 keydown Shift\n12 keyup Shift\n14 keyup Up\n" +
          "15 click 30 30\n16 click 5 5 right\n18 menu\n19 keydown Down\n" },
        { input: "0 keydown Right\n3 keyup Right\n# ticks 7\n" },
        { ticks: 3, input: "0 keydown Right\n9 keyup Right\n" },
        { ticks: 4, input: "0 keydown Right\n2 jump\n" },
      ],
    },
    failing: {
      files: {
        "Stage4.dat": "/Chr Player\nPos,4,4\nType,Stop\nMotion,0\nOnEnd,\"Back,missing.bmp\"\n/Start\nData,map.bmp\n",
        "map.bmp": walkMap,
      },
      runs: [{ ticks: 3 }, { ticks: 2, input: "1 click 2 3\n" }],
    },
    // Pictures the reader refuses, each for its own reason: the same boxes and lines both ways.
    // One fails the load; the others fail in handlers, one of them on every tick.
    "refused picture at the start": {
      files: {
        "Stage4.dat": "/Chr Player\nPos,10,10\n/Start\nData,map.bmp\nBack,bits.bmp\n",
        "map.bmp": walkMap,
        "bits.bmp": (() => { const b = bmp24(8, 8, () => RED); b.writeUInt16LE(7, 28); return b; })(),
      },
      runs: [{ ticks: 2 }],
    },
    "refused pictures in handlers": {
      files: {
        "Stage4.dat": "/Chr Player\nPos,10,10\nOnShift,\"Length,3\"\nOnNoShift,\"Back,cut.bmp\"\n" +
          "/Chr Ball\nImage,map.bmp,8,8\nPos,60,10\nMotion,0\nOnEnd,\"Back,huge.bmp\"\n/Start\nData,map.bmp\n",
        "map.bmp": walkMap,
        "huge.bmp": (() => { const b = bmp24(8, 8, () => RED); b.writeInt32LE(40000, 18); return b; })(),
        "cut.bmp": bmp24(32, 32, () => BLUE).subarray(0, 300),
      },
      runs: [{ ticks: 3 }, { ticks: 5, input: "1 keydown Shift\n2 keyup Shift\n3 keydown Right\n4 keyup Right\n" }],
    },
    "names and pictures": {
      files: {
        // Shift-JIS names: a Greek block in two letter cases, a file named in katakana.
        "Stage4.dat": Buffer.concat([
          Buffer.from("/Chr Player\nPos,10,10\n/Evt ", "latin1"), Buffer.from([0x83, 0x9f]),
          Buffer.from("\nPos,50,30\nImage,", "latin1"), Buffer.from([0x83, 0x5c]),
          Buffer.from(".BMP,8,8\n/Start\nData,map.bmp\nBack,Back16.bmp\nPlayer.", "latin1"), Buffer.from([0x83, 0xbf]),
          Buffer.from("\nplayer.image,rle.bmp,4,4\n", "latin1")]),
        "map.bmp": walkMap,
        "back16.bmp": bmp16(96, 64, (x, y) => (x < 30 ? 0xffffff : (x * 4) << 16 | (y * 4) << 8)),
        "rle.bmp": bmpRle8(8, 8, [0x00ffff, 0xff0000], (x, y) => (x + y) % 3 === 0 ? 1 : 0),
        "ソ.bmp": bmp24(16, 16, (x, y) => (x + y) % 2 ? 0xff00ff : 0x00ffff),
      },
      runs: [{ ticks: 2 }],
    },
  };
}


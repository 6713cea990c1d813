#!/usr/bin/env python3
"""Checks the converter: every activation of the converted graph against the TFLite graph run by
the numpy reference, and clear errors (no traceback, no output file) on bad input files."""
import argparse
import contextlib
import io
import os
import sys
import tempfile
import unittest

import flatbuffers
import numpy as np
import onnx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import convert_tflite_to_onnx as C  # noqa: E402
import reference as F  # noqa: E402
import tflite_reader as R  # noqa: E402

TFLITE = None
IMAGE = None


class SamePadding(unittest.TestCase):
    def test_odd_pixel_goes_after(self):
        # (size, kernel, stride, dilation) -> (before, after), as TFLite pads SAME
        cases = {(256, 3, 2, 1): (0, 1), (128, 3, 1, 1): (1, 1), (5, 3, 2, 1): (1, 1),
                 (4, 4, 2, 1): (1, 1), (7, 2, 2, 1): (0, 1), (8, 3, 1, 2): (2, 2), (16, 1, 1, 1): (0, 0)}
        for args, want in cases.items():
            self.assertEqual(C.same_pads(*args), want, args)


class TFLiteBuilder:
    """Writes a one-subgraph TFLite flatbuffer, slots in schema order, for small test graphs."""

    def __init__(self):
        self.tensors = []   # (shape, type, buffer index, name)
        self.buffers = [b""]
        self.codes = []     # (builtin code, custom name)
        self.ops = []

    def tensor(self, shape, ttype=R.FLOAT32, data=None):
        buf = 0
        if data is not None:
            self.buffers.append(np.ascontiguousarray(data).tobytes())
            buf = len(self.buffers) - 1
        self.tensors.append((list(shape), ttype, buf, f"t{len(self.tensors)}"))
        return len(self.tensors) - 1

    def op(self, code, inputs, outputs, options=None, custom=None, custom_options=None):
        key = (code, custom)
        if key not in self.codes:
            self.codes.append(key)
        self.ops.append((self.codes.index(key), inputs, outputs, options or [], custom_options))

    def build(self, inputs, outputs):
        b = flatbuffers.Builder(1024)

        def ivec(values):
            b.StartVector(4, len(values), 4)
            for v in reversed(values):
                b.PrependInt32(v)
            return b.EndVector()

        def bvec(data):
            return b.CreateNumpyVector(np.frombuffer(data, np.uint8))

        def tvec(offsets):
            b.StartVector(4, len(offsets), 4)
            for o in reversed(offsets):
                b.PrependUOffsetTRelative(o)
            return b.EndVector()

        buffers = []
        for data in self.buffers:
            d = bvec(data) if data else None
            b.StartObject(3)
            if d is not None:
                b.PrependUOffsetTRelativeSlot(0, d, 0)
            buffers.append(b.EndObject())
        tensors = []
        for shape, ttype, buf, name in self.tensors:
            sh, nm = ivec(shape), b.CreateString(name)
            b.StartObject(4)
            b.PrependUOffsetTRelativeSlot(0, sh, 0)
            b.PrependInt8Slot(1, ttype, 0)
            b.PrependUint32Slot(2, buf, 0)
            b.PrependUOffsetTRelativeSlot(3, nm, 0)
            tensors.append(b.EndObject())
        ops = []
        for idx, ins, outs, options, copts in self.ops:
            iv, ov = ivec(ins), ivec(outs)
            cv = bvec(copts) if copts else None
            opt = None
            if options:
                b.StartObject(max(slot for slot, _, _ in options) + 1)
                for slot, kind, v in options:
                    {"b": b.PrependInt8Slot, "i": b.PrependInt32Slot, "bool": b.PrependBoolSlot}[kind](slot, v, 0)
                opt = b.EndObject()
            b.StartObject(6)
            b.PrependUint32Slot(0, idx, 0)
            b.PrependUOffsetTRelativeSlot(1, iv, 0)
            b.PrependUOffsetTRelativeSlot(2, ov, 0)
            if opt is not None:
                b.PrependUint8Slot(3, 1, 0)
                b.PrependUOffsetTRelativeSlot(4, opt, 0)
            if cv is not None:
                b.PrependUOffsetTRelativeSlot(5, cv, 0)
            ops.append(b.EndObject())
        tv, iv, ov, opv = tvec(tensors), ivec(inputs), ivec(outputs), tvec(ops)
        b.StartObject(5)
        b.PrependUOffsetTRelativeSlot(0, tv, 0)
        b.PrependUOffsetTRelativeSlot(1, iv, 0)
        b.PrependUOffsetTRelativeSlot(2, ov, 0)
        b.PrependUOffsetTRelativeSlot(3, opv, 0)
        subgraph = b.EndObject()
        codes = []
        for code, custom in self.codes:
            cn = b.CreateString(custom) if custom else None
            b.StartObject(4)
            b.PrependInt8Slot(0, min(code, 127), 0)
            if cn is not None:
                b.PrependUOffsetTRelativeSlot(1, cn, 0)
            b.PrependInt32Slot(2, 1, 0)
            b.PrependInt32Slot(3, code, 0)
            codes.append(b.EndObject())
        cv, sv, bv = tvec(codes), tvec([subgraph]), tvec(buffers)
        b.StartObject(5)
        b.PrependUint32Slot(0, 3, 0)
        b.PrependUOffsetTRelativeSlot(1, cv, 0)
        b.PrependUOffsetTRelativeSlot(2, sv, 0)
        b.PrependUOffsetTRelativeSlot(4, bv, 0)
        b.Finish(b.EndObject(), file_identifier=b"TFL3")
        return bytes(b.Output())


def conv_options(padding, stride, act):
    return [(0, "b", padding), (1, "i", stride), (2, "i", stride), (3, "b", act)]


class SmallGraphs(unittest.TestCase):
    """Odd sizes, fused activations, a depth multiplier, strided pooling and a cropped transposed
    convolution: the cases the segmentation model itself does not reach."""

    def build(self):
        rng = np.random.default_rng(3)
        t = TFLiteBuilder()
        x = t.tensor([1, 7, 9, 3])
        w16 = t.tensor([4, 3, 3, 3], R.FLOAT16, rng.normal(0, 0.5, (4, 3, 3, 3)).astype(np.float16))
        w = t.tensor([4, 3, 3, 3])
        t.op(R.DEQUANTIZE, [w16], [w])
        b = t.tensor([4], data=rng.normal(0, 0.5, 4).astype(np.float32))
        c1 = t.tensor([1, 4, 5, 4])
        t.op(R.CONV_2D, [x, w, b], [c1], conv_options(R.PADDING_SAME, 2, R.ACT_RELU6))
        dw = t.tensor([1, 3, 3, 8], data=rng.normal(0, 0.5, (1, 3, 3, 8)).astype(np.float32))
        db = t.tensor([8], data=rng.normal(0, 0.5, 8).astype(np.float32))
        c2 = t.tensor([1, 4, 5, 8])
        t.op(R.DEPTHWISE_CONV_2D, [c1, dw, db], [c2],
             [(0, "b", R.PADDING_SAME), (1, "i", 1), (2, "i", 1), (3, "i", 2), (4, "b", R.ACT_RELU)])
        p = t.tensor([1, 2, 3, 8])
        t.op(R.AVERAGE_POOL_2D, [c2], [p],
             [(0, "b", R.PADDING_SAME), (1, "i", 2), (2, "i", 2), (3, "i", 3), (4, "i", 3)])
        size = t.tensor([2], R.INT32, np.array([5, 7], np.int32))
        r = t.tensor([1, 5, 7, 8])
        t.op(R.RESIZE_BILINEAR, [p, size], [r], [(3, "bool", True)])
        h = t.tensor([1, 5, 7, 8])
        t.op(R.HARD_SWISH, [r], [h])
        k = t.tensor([8], data=rng.normal(0, 1, 8).astype(np.float32))
        a = t.tensor([1, 5, 7, 8])
        t.op(R.ADD, [h, k], [a], [(0, "b", R.ACT_NONE)])
        m = t.tensor([1, 5, 7, 8])
        t.op(R.MUL, [a, a], [m], [(0, "b", R.ACT_RELU_N1_TO_1)])
        tw = t.tensor([2, 3, 3, 8], data=rng.normal(0, 0.5, (2, 3, 3, 8)).astype(np.float32))
        tb = t.tensor([2], data=np.array([0.25, -0.5], np.float32))
        y = t.tensor([1, 10, 14, 2])
        t.op(R.CUSTOM, [m, tw, tb], [y], custom=C.TRANSPOSE_CONV_BIAS,
             custom_options=np.array([1, 2, 2], "<i4").tobytes())
        out = t.tensor([1, 10, 14, 2])
        t.op(R.LOGISTIC, [y], [out])
        return t.build([x], [out]), c1, m

    def test_matches_the_tflite_graph(self):
        data, relu6_out, clipped_out = self.build()
        graph = R.read(data)
        conv = C.Converter(graph)
        model = conv.convert()
        x = np.random.default_rng(5).normal(0, 3, (1, 7, 9, 3)).astype(np.float32)
        ref = F.run_tflite(graph, x, keep_all=True)
        got = F.run_onnx(model, x.transpose(0, 3, 1, 2), keep_all=True)
        for idx, name in conv.names.items():
            if idx == graph.inputs[0] or idx not in ref or name not in got:
                continue
            want = ref[idx].transpose(0, 3, 1, 2) if ref[idx].ndim == 4 else ref[idx]
            self.assertEqual(got[name].shape, want.shape, graph.tensors[idx].name)
            np.testing.assert_allclose(got[name], want, atol=1e-5, err_msg=graph.tensors[idx].name)
        self.assertEqual(got["output"].shape, (1, 2, 10, 14))
        # The fused activations are there to be checked: both clip some values.
        self.assertEqual(float(got[conv.names[relu6_out]].min()), 0.0)
        self.assertEqual(float(got[conv.names[relu6_out]].max()), 6.0)
        self.assertEqual(float(got[conv.names[clipped_out]].max()), 1.0)


class Conversion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(TFLITE, "rb") as f:
            cls.graph = R.read(f.read())
        cls.conv = C.Converter(cls.graph)
        cls.model = cls.conv.convert()
        import skimage.io
        import skimage.transform
        img = skimage.io.imread(IMAGE)[..., :3]
        cls.x = skimage.transform.resize(img, (256, 256)).astype(np.float32)[None]

    def test_graph_shape_and_ops(self):
        g = self.model.graph
        dims = lambda v: [d.dim_value for d in v.type.tensor_type.shape.dim]  # noqa: E731
        self.assertEqual(dims(g.input[0]), [1, 3, 256, 256])
        self.assertEqual(dims(g.output[0]), [1, 1, 256, 256])
        used = {n.op_type for n in g.node}
        self.assertLessEqual(used, {"Conv", "ConvTranspose", "Relu", "Sigmoid", "HardSigmoid", "Mul", "Add",
                                    "GlobalAveragePool", "AveragePool", "Resize", "Clip", "Tanh", "Identity"})
        # fp16 weights are stored as float32 and no DEQUANTIZE remains
        self.assertFalse([i.name for i in g.initializer if i.data_type == onnx.TensorProto.FLOAT16])

    def test_every_activation_matches_the_tflite_graph(self):
        ref = F.run_tflite(self.graph, self.x, keep_all=True)
        got = F.run_onnx(self.model, self.x.transpose(0, 3, 1, 2), keep_all=True)
        compared = 0
        for idx, name in self.conv.names.items():
            if idx not in ref or name not in got or idx == self.graph.inputs[0]:
                continue
            want = ref[idx]
            have = got[name]
            if want.ndim == 4:
                want = want.transpose(0, 3, 1, 2)
            self.assertEqual(have.shape, want.shape, self.graph.tensors[idx].name)
            tol = 1e-4 * max(1.0, float(np.abs(want).max()))
            err = float(np.abs(have - want).max())
            self.assertLess(err, tol, f"{self.graph.tensors[idx].name}: max difference {err}")
            compared += 1
        self.assertGreater(compared, 100)
        out = got["output"][0, 0]
        self.assertGreater(out.max(), 0.99)  # a person is found...
        self.assertLess(out.min(), 0.01)     # ...and background too

    def test_bad_files_fail_cleanly(self):
        with open(TFLITE, "rb") as f:
            data = f.read()
        cases = {
            "missing": None,
            "empty": b"",
            "not tflite": b"\x10\x00\x00\x00ONNXjunkjunkjunk",
            "truncated": data[:len(data) // 3],
            "header only": data[:64],
        }
        with tempfile.TemporaryDirectory() as d:
            for name, content in cases.items():
                src = os.path.join(d, name.replace(" ", "_") + ".tflite")
                if content is not None:
                    with open(src, "wb") as f:
                        f.write(content)
                dst = os.path.join(d, "out.onnx")
                err = io.StringIO()
                with contextlib.redirect_stderr(err):
                    rc = C.main([src, dst])
                self.assertEqual(rc, 1, name)
                self.assertIn("convert_tflite_to_onnx:", err.getvalue(), name)
                self.assertFalse(os.path.exists(dst), name)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--tflite", required=True)
    ap.add_argument("--image", required=True)
    args, rest = ap.parse_known_args()
    TFLITE, IMAGE = args.tflite, args.image
    unittest.main(argv=[sys.argv[0]] + rest)

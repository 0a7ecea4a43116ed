package app.zarnel;

import android.content.Context;
import android.content.pm.ApplicationInfo;
import android.content.pm.PackageManager;
import android.os.Bundle;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

/**
 * The push plug-in: a class outside the app's code, named by the
 * application's meta-data "ZarnelPush" in the manifest, that offers get_token
 * (static, or on an instance made with the app's context or with nothing).
 * Its answer becomes text; the native side treats an empty text, or null for
 * a plug-in that is missing or has no get_token, as no token yet.
 */
final class PushLookup {
    private static final String NAME = "ZarnelPush";
    private static Object instance;

    private PushLookup() {}

    static synchronized String token(Context context) {
        try {
            Class<?> plugin = Class.forName(className(context));
            Method getToken = plugin.getMethod("get_token");
            Object target = Modifier.isStatic(getToken.getModifiers()) ? null : instance(plugin, context);
            Object token = getToken.invoke(target);
            return token == null ? "" : String.valueOf(token);
        } catch (Exception e) {
            return null;
        }
    }

    private static String className(Context context) throws PackageManager.NameNotFoundException {
        ApplicationInfo info = context.getPackageManager().getApplicationInfo(
            context.getPackageName(), PackageManager.GET_META_DATA);
        Bundle meta = info.metaData;
        String name = meta == null ? null : meta.getString(NAME);
        if (name == null || name.isEmpty()) throw new PackageManager.NameNotFoundException(NAME);
        return name;
    }

    private static Object instance(Class<?> plugin, Context context) throws Exception {
        if (plugin.isInstance(instance)) return instance;
        try {
            instance = plugin.getConstructor(Context.class).newInstance(context.getApplicationContext());
        } catch (NoSuchMethodException e) {
            instance = plugin.getConstructor().newInstance();
        }
        return instance;
    }
}
